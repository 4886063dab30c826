/*
 * Hands the argument list to run_orbpos, whose result becomes the exit status.
 */
#include "driver/driver.hpp"

int main(int argc, char* argv[]) {
    return orbpos::run_orbpos(argc, argv);
}
