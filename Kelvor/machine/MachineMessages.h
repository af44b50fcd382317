#pragma once
// The bus messages the machine configuration publishes, each from the message pool and
// asynchronously to every subscriber.

void PublishConfigurationChange(int change, unsigned int parameter);
void PublishSimpleUIEvent(int event, unsigned int parameter);
void PublishRASManagerEvent(int event, unsigned int parameter);
// The laser catcher's beeps (0 steady, 1 catcher point taken, 2 not steady or not enabled, 3 bench
// taken); the I/O manager turns them into beep patterns.
void PostBeeperLaserCatcherEvent(int event, unsigned int parameter);
