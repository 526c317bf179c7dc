#pragma once
// A model field with the getter named after it and a setX setter, as the models' callers expect.
// Fields written by a reply step on the parse queue are read by screens only after the request
// status has changed on the main thread (the hand-over orders the accesses).

#define SV_PROPERTY(Type, name, setter)                    \
public:                                                    \
    const Type &name() const { return m_##name; }          \
    void setter(const Type &value) { m_##name = value; }   \
                                                           \
private:                                                   \
    Type m_##name{};
