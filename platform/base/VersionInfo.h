// The library's version record.
#pragma once

// NULL-terminated table of nine "nKXVersion_<Field>=value" texts: company, legal
// notice, product name, shipped file name, description, product version, file
// version, internal name, comment (build time stamp and configuration).
const char* const* getVersionInfoTable();
