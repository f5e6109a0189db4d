// The formats the program reads, said in a sentence: for --help, the man page and the completion.
#pragma once

#include <string>

namespace gf1 {

// The formats by the names users know, each once: "MOD, DSM, S3M, XM and IT".
std::string formatNames();

// The name endings that choose a format: "mod, dsm, s3m, .xm, .it or stk". With `bold`, each ending
// is set in bold roff, as the man page shows literal text.
std::string formatEndings(bool bold = false);

} // namespace gf1
