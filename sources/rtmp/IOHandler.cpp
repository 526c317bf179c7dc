/*
 * Numbers handlers from a running counter and, on destruction, unregisters the handler before
 * closing its descriptor.
 */
#include "IOHandler.h"

#include "IOHandlerManager.h"

#include <unistd.h>

namespace {
uint32_t nextHandlerId = 1;
}

IOHandler::IOHandler(int fd, IOHandlerType type) : _fd(fd), _id(nextHandlerId++), _type(type) {}

IOHandler::~IOHandler() {
    IOHandlerManager::UnRegisterIOHandler(this);
    if (_fd >= 0)
        ::close(_fd);
}
