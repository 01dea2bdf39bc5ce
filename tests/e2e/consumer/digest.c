#include <quorrin/native.h>
#include <stdio.h>

int main(void) {
  char digest[65];
  quorrin_sha256_hex("abc", 3, digest);
  printf("%s %s\n", quorrin_get_version(), digest);
  return 0;
}
