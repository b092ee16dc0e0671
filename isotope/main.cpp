/*
 * Runs the isotope program on the process's standard streams.
 */
#include <cstdio>

#include "isotope_driver.h"

int main(int argc, char* argv[])
{
    return isotope::isotope_main(argc, argv, stdin, stdout, stderr);
}
