#include <cstdio>

int main() {
  std::puts("horizel: not yet built");
  return 0;
}
