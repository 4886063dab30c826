#include "fit/fit.hpp"

int main(int argc, char* argv[]) {
    return orbpos::run_fit(argc, argv);
}
