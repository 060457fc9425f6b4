#include "os/Log.h"
#include "service/RunService.h"

#include <exception>

int main(int argc, char** argv) {
    try {
        return RunService(argc, argv);
    } catch (const std::exception& error) {
        Log::Failure(error.what());
        return 1;
    }
}
