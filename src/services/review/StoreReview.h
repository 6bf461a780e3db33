#pragma once

// Asks the player, through the platform, to review the application. Whether
// anything is shown is the platform's decision.
class StoreReview {
public:
    virtual ~StoreReview() = default;
    // An application window is in front and can carry the request.
    virtual bool hasActiveWindow() const = 0;
    virtual void requestReview() = 0;
};

// The desktop has no store to ask: the request does nothing.
class NoStoreReview final : public StoreReview {
public:
    bool hasActiveWindow() const override { return true; }
    void requestReview() override {}
};
