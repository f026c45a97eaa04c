// Exit code 0 when the OpenSSL configuration in effect (OPENSSL_CONF) refuses MD5, 1 when it
// offers it: proves that the policy test really runs under a policy without MD5.
#include <openssl/evp.h>

int main() {
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_MD_free(md5);
  return md5 == nullptr ? 0 : 1;
}
