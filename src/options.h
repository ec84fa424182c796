// The command line: --tally, --help, --version, "--" and "-", and the
// messages for anything else.
#ifndef SUBSET_SUM_MODE_OPTIONS_H
#define SUBSET_SUM_MODE_OPTIONS_H

#include <optional>

// Reads the arguments; sets tally where --tally is given. Returns the exit
// status where the run ends here: after the help or the version, or a
// usage error (its message written); nothing where it goes on.
std::optional<int> read_options(int argc, char **argv, bool &tally);

#endif
