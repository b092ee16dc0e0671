/*
 * Runs the shared driver as emfind-count on the standard streams.
 */
#include <cstdio>

#include "emfind_driver.h"

int main(int argc, char* argv[])
{
    return emfind::emfind_main(argc, argv, stdin, stdout, stderr, emfind::Program::emfind_count);
}
