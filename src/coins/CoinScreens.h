#pragma once
// Registers the coin screens with the screen factory and makes the purchase object the one the
// application delegate touches at launch and activation.

class CoinScreens {
public:
    CoinScreens() = delete;
    static void registerAll();
};
