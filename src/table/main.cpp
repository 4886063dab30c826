/*
 * Names the program for its messages, then exits with run_table's status.
 */
#include "base/message.hpp"
#include "table/table.hpp"

int main(int argc, char* argv[]) {
    orbpos::set_program_name("orbpos-table");
    return orbpos::run_table(argc, argv);
}
