#include <cstdio>
int main() { std::puts("tambrell: the game loop is being built"); return 1; }
