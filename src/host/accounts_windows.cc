// Windows' files have no owners that the program looks at: an account is its number.

#include <string>

#include "host/accounts.h"

namespace host {

unsigned CurrentAccount() {
  return 0;
}

std::string AccountName(unsigned account) {
  return std::to_string(account);
}

}  // namespace host
