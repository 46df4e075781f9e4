/* A C hello world, to set start-up times against. */
#include <stdio.h>

int main(void) {
  puts("hello, world");
  return 0;
}
