/*
 * Numbers factories from 1 in the order they are built.
 */
#include "BaseProtocolFactory.h"

namespace {
uint32_t nextFactoryId = 1;
}

BaseProtocolFactory::BaseProtocolFactory() : _id(nextFactoryId++) {}
BaseProtocolFactory::~BaseProtocolFactory() = default;
