// The select loop. Everything here runs on one thread, the loop's: handlers, protocols and
// applications are not locked, and other threads reach them only by posting work to that thread
// (Post, or a queue of their own and Wake): either wakes a Pulse that is waiting in select.
#pragma once

#include <cstdint>
#include <functional>

class IOHandler;

class IOHandlerManager {
public:
    static void Initialize();
    static void Start();
    // One select pass over the registered handlers, waiting at most timeoutMs, or less when woken
    // (then it runs the posted tasks and returns). False after SignalShutdown or when select fails.
    static bool Pulse(int32_t timeoutMs = 20);
    // From any thread: the current or next Pulse stops waiting.
    static void Wake();
    // From any thread: the next Pulse runs the task on the loop's thread, in posting order.
    static void Post(std::function<void()> task);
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
