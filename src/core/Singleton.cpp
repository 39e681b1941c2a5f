#include "core/Singleton.h"

namespace tambrell {

std::string SingletonBase::FullTypeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && name) ? name : type.name();
    std::free(name);
    return out;
}

} // namespace tambrell
