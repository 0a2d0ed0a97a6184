#include <cstdio>

int main() {
    std::printf("TOVAMI %s\n", TOVAMI_VERSION);
    return 0;
}
