#include <unistd.h>

#include <iostream>

#include "client/GuestWatchClient.h"

int main(int argc, char** argv) {
  return Client::runGuestWatch({argv + 1, argv + argc}, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
}
