// The select loop. Everything here runs on one thread, the loop's: handlers, protocols and
// applications are not locked, and other threads reach them only by posting work to that thread.
#pragma once

#include <cstdint>

class IOHandler;

class IOHandlerManager {
public:
    static void Initialize();
    static void Start();
    // One select pass over the registered handlers, waiting at most timeoutMs (with nothing to
    // watch it just sleeps that long). False after SignalShutdown or when select fails.
    static bool Pulse(int32_t timeoutMs = 20);
    static void DeleteDeadHandlers();
    static void SignalShutdown();
    static void ShutdownIOHandlers(); // ends every handler and its protocol stack
    static void Shutdown();

    static bool RegisterIOHandler(IOHandler *handler);
    static void UnRegisterIOHandler(IOHandler *handler);
    static void EnqueueForDelete(IOHandler *handler);
    static uint32_t GetActiveHandlersCount();
    static uint32_t GetDeadHandlersCount();
};
