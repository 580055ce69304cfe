#include <iostream>

int main() {
    std::cout << "KORVATH dedicated server" << std::endl;
    return 0;
}
