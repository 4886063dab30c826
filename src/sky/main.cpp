/*
 * Sets the program's name, then returns run_sky's result as exit status.
 */
#include "base/message.hpp"
#include "sky/sky.hpp"

int main(int argc, char* argv[]) {
    orbpos::set_program_name("orbpos-sky");
    return orbpos::run_sky(argc, argv);
}
