#pragma once
// What both recharge screens ask as they open: the user's coin balance and the server's discount
// lines. Each answer goes to the screen's own callback; a failed request is toasted with its
// error text. The loader observes its requests itself and stops when it goes, so an answer that
// comes after its screen closed reaches nobody.

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class Cheap;
class CheapIcon;
class Gift;

class CoinPageLoader : public QObject {
    Q_OBJECT
public:
    explicit CoinPageLoader(QObject *parent = nullptr);
    ~CoinPageLoader() override;

    // Asks the balance; `shown` gets it once it came.
    void loadBalance(std::function<void(int balance)> shown);
    // Asks the discount lines; `answered` runs on every answer (success or failure) before
    // anything else, `shown` gets the lines when there are some.
    void loadDiscounts(std::function<void()> answered, std::function<void(const std::vector<Cheap> &lines)> shown);

private:
    std::shared_ptr<Gift> gift_;
    std::shared_ptr<CheapIcon> cheapIcon_;
};
