#pragma once
// The bus messages the machine configuration publishes, each from the message pool and
// asynchronously to every subscriber.

void PublishConfigurationChange(int change, unsigned int parameter);
void PublishSimpleUIEvent(int event, unsigned int parameter);
void PublishRASManagerEvent(int event, unsigned int parameter);
