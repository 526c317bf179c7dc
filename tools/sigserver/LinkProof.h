#pragma once
// How the API server and the signalling server prove to each other that they hold the link key
// (the signalling server's API signature) without either ever sending it. Each command of the API
// server goes on a connection of its own:
//   API server:        "cmd=challenge&nonce=NA&tag=0"                  (NA fresh, random)
//   signalling server: {"cmd":"challenge",...,"nonce":"NS","proof":P}   (NS fresh, random)
//                      P = HMAC-SHA256(key, "sigserver\n" NA "\n" NS), hex
//   API server:        "<command>&proof=Q"
//                      Q = HMAC-SHA256(key, "apiserver\n" NS "\n" <command>), hex
// The API server tells nothing and takes nothing from a peer whose P is wrong; the signalling
// server takes the command only with a Q over that very line and the nonce it gave this
// connection, once. Whoever listens on either side learns two nonces and a digest over them,
// which makes no other line good. Digests are compared in constant time.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace sv::sig {

class LinkProof {
public:
    // A fresh nonce: 32 hex digits from the system's random source.
    static QByteArray nonce();
    // The signalling server's answer to a challenge with `apiNonce`, its own being `sigNonce`.
    static QByteArray sigProof(const QString &key, QByteArrayView apiNonce, QByteArrayView sigNonce);
    // The API server's proof of `command` (the line before "&proof="), under the signalling
    // server's nonce for this connection.
    static QByteArray apiProof(const QString &key, QByteArrayView sigNonce, QByteArrayView command);
    // `command` with its proof appended ("...&proof=Q").
    static QByteArray signedLine(const QString &key, QByteArrayView sigNonce, QByteArrayView command);
    // Whether `given` equals `expected`, in a time that does not tell how much of it was right.
    static bool same(QByteArrayView given, QByteArrayView expected);
    // Whether `nonce` is shaped as nonce() makes them (16 to 64 hex digits).
    static bool isNonce(QByteArrayView nonce);
};

}  // namespace sv::sig
