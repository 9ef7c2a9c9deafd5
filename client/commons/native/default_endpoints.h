#pragma once

// Makes the platform side of the client's native channels answer: the native host adapter on
// Windows, the in-process stand-in host elsewhere. Called once by main before the window opens.
void installDefaultNativeEndpoints();
