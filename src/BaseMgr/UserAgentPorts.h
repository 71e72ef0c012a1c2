// SPDX-License-Identifier: MIT
// The port searches StartUA makes, for the user agent and for whatever
// measures or checks them.
#ifndef BASEMGR_USERAGENTPORTS_H
#define BASEMGR_USERAGENTPORTS_H

// SIP: candidates from the settings' SIP local port (this one without
// settings), step 1.
constexpr int kDefaultSipBasePort = 5060;
constexpr int kSipPortSearchCount = 500;
// Media: two searches of UDP port pairs from fixed bases, step 2.
constexpr int kFirstMediaBasePort = 10500;
constexpr int kSecondMediaBasePort = 10511;
constexpr int kMediaPortSearchCount = 10;
// What the pair finder returns when no pair is free.
constexpr int kPairNotFound = -1;

#endif
