/*
 * Runs the driver on the standard streams; its result is the exit status.
 */
#include <cstdio>

#include "emfind_driver.h"

int main(int argc, char* argv[])
{
    return emfind_main(argc, argv, stdin, stdout, stderr);
}
