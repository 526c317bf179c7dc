/*
 * Keeps its own copy of the configuration it is built with.
 */
#include "BaseAppProtocolHandler.h"

BaseAppProtocolHandler::BaseAppProtocolHandler(const Variant &configuration) : _configuration(configuration) {}
BaseAppProtocolHandler::~BaseAppProtocolHandler() = default;
