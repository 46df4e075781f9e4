#pragma once
// The preview of a pass (--dry-run): the user file read, nothing written, and on standard
// output a plain line for each user the pass would rewrite, then one that sums it up.

#include "host/file.h"
#include "userfile/pass_rule.h"

namespace userfile {

/// Reads the user file of `request`'s data path ("user.lst" after it), kept in `file`, without
/// writing, locking or pausing (and keeps no journal), and writes on standard output a line
/// that names the user file, the flag and the points, the row of the columns' names, then for
/// each user whose flag is set a line of columns (see BalanceLine): the record's number (from
/// 0), the name, the balance now and the balance after; then "4 of 13 users have flag Z: 3
/// would change, 1 has 500 already". Returns 0; failures end the program as a pass's do.
int PreviewPoints(const PassRequest& request, host::File& file);

}  // namespace userfile
