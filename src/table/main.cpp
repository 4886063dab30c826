#include "table/table.hpp"

int main(int argc, char* argv[]) {
    return orbpos::run_table(argc, argv);
}
