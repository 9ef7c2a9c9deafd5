#pragma once

// The pace of the announcement strip and the banner carousel.
struct BannerTimings {
    int turnMs = 5000;            // the carousel turns a page by itself
    double pixelsPerSecond = 80;  // an announcement's subtitle scrolls
    int rampMs = 500;             // speeding up and slowing down at the ends of a pass
    int pauseMs = 1000;           // after each pass
};
