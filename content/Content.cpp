// Scenes and scene-object assets are registered from here (in progress).
namespace tambrell::content {}
