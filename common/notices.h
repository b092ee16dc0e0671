// Authors' and licence notices, worded the same in every program of the suite.
#pragma once

// Follows "<program> version <v>." on the version line.
inline constexpr const char* AUTHORS_NOTICE = "Copyright (c) 2026 the emfind and isotope authors.";

// Closes the help screen.
inline constexpr const char* LICENCE_NOTICE =
    "This program is free software under the MIT licence: use, copy, modify and\n"
    "distribute it freely; it comes without any warranty. See the file LICENSE.\n";
