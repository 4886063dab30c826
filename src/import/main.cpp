#include "import/import.hpp"

int main(int argc, char* argv[]) {
    return orbpos::run_import(argc, argv);
}
