#pragma once
// What the whole-page lyric view tells its host. Every call is optional.

class wholePageLyricView;

class wholePageLyricViewDelegate {
public:
    virtual ~wholePageLyricViewDelegate() = default;
    virtual void handleUserTapAction(wholePageLyricView *) {}
    virtual void downLoadWholePageLyricSuccess(wholePageLyricView *) {}
    virtual void downLoadWholePageLyricError(wholePageLyricView *) {}
};
