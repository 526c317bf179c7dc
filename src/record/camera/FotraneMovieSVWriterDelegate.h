#pragma once
// The time-stamp source of FotraneSVMovieWriter: the accompaniment's play position and the
// camera's clock offset (wall clock minus capture clock), both in seconds. A delegate provides
// both; they are asked only while a mark is made, on the caller's thread.

class FotraneMovieSVWriterDelegate {
public:
    virtual ~FotraneMovieSVWriterDelegate() = default;
    virtual double audioTimestamp() = 0;
    virtual double videoTimestamp() = 0;
};
