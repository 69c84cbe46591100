#include "app/launch.h"

int main(int argc, char** argv) {
    return tavimo::RunPlayer(argc, argv);
}
