#pragma once
// System sounds by their number; 4095 is the vibration. The page plays none yet: a sound is
// counted, so that what the app asked for can be seen.
namespace svc {

class SystemSound {
public:
    static constexpr int kVibrate = 4095;

    static void play(int soundId);
    // How often the sound was played since the last reset.
    static int playCount(int soundId);
    static void resetForTesting();
};

}  // namespace svc
