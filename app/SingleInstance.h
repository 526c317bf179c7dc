#pragma once
// Keeps the program single per home folder: the first instance listens on a local socket; a
// later one hands its messages (links, push payloads) to it and ends.

#include <QObject>
#include <QStringList>

#include <functional>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    // True when another instance took the messages (this one should end).
    bool handOver(const QStringList &messages);
    // Starts listening; each received message goes to the handler.
    bool listen(std::function<void(const QString &message)> handler);

private:
    QString name_;
    QLocalServer *server_ = nullptr;
};
