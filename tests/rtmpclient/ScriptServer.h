// A scripted RTMP server on a loopback port for the bad-server cases: it completes the simple
// handshake, then plays its steps in order (wait until the client's bytes hold a text, then answer
// with prepared bytes, close, reset or go silent) and records every byte the client sent after the
// handshake. Replies are made with the layer's own serialiser before the client starts
// (`Wire`), and the record is decoded after it stopped (`Decode`): the layer's objects belong to
// one thread at a time.
#pragma once

#include "Variant.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptServer {
public:
    struct Step {
        std::string waitFor;        // a text in the client's bytes ("" answers at once)
        int occurrence = 1;         // how many times it must appear
        std::vector<uint8_t> reply; // sent once it does
        bool close = false;         // then close the connection
        bool stopReading = false;   // then read nothing more (a server that stalls)
        int repeatMs = 0;           // then send the reply again this often until the client goes
        bool reset = false;         // then reset the connection (a close with lingering off)
        bool flood = false;         // then send the reply again and again, as fast as the client
                                    // takes it, reading a few of its bytes now and then, until it goes
    };

    // Called on the server's thread with every read of the client's bytes after the handshake
    // began (a benchmark times arrivals with it).
    using Observer = std::function<void(const uint8_t *bytes, size_t length)>;

    explicit ScriptServer(std::vector<Step> steps, Observer observer = {});
    ~ScriptServer();
    uint16_t port() const { return _port; }
    bool accepted() const { return _accepted; }
    bool finished() const { return _finished; }
    std::vector<uint8_t> received() const;

    // The wire bytes of one message (chunk size 128, a fresh chunk stream state).
    static std::vector<uint8_t> Wire(Variant message);
    // The messages in a client's bytes after the handshake (the client's chunk size applied).
    static std::vector<Variant> Decode(const std::vector<uint8_t> &bytes);

    // Replies.
    static std::vector<uint8_t> ConnectSuccess();   // the answer to connect (id 1) that lets it in
    static std::vector<uint8_t> ConnectResult(double id, const Variant &status, const char *function = "_result");
    static std::vector<uint8_t> CreateStreamResult(double id, const Variant &value, const char *function = "_result");
    static std::vector<uint8_t> OnStatus(uint32_t streamId, const Variant &information, bool withInformation = true);
    static std::vector<uint8_t> StreamEof(uint32_t streamId);
    static std::vector<uint8_t> Media(bool audio, uint32_t streamId, const std::vector<uint8_t> &body,
                                      uint32_t timestamp = 0);
    // A ping request (user control event 6) and a notification nobody waits for.
    static std::vector<uint8_t> Ping(uint32_t timestamp);
    static std::vector<uint8_t> Notification(const std::string &name);
    static Variant Status(const std::string &code, const std::string &level = "status",
                          const std::string &description = "");

private:
    void run();
    bool readSome(int fd);
    bool flood(int fd, const std::vector<uint8_t> &bytes);

    std::vector<Step> _steps;
    Observer _observer;
    int _listen = -1;
    uint16_t _port = 0;
    std::atomic<bool> _stop{false}, _accepted{false}, _finished{false};
    mutable std::mutex _lock;
    std::vector<uint8_t> _received;
    std::thread _thread;
};
