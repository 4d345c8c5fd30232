/*
 * Runs regsvr_main on the real streams and exits with its answer.
 */
#include <iostream>

#include "regsvr/Regsvr.h"

int main(int argc, char* argv[])
{
    return regsvr_main(argc, argv, std::cout, std::cerr);
}
