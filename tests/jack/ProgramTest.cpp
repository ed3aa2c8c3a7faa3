// orvanne run as a user runs it, against a jackd of the test's own: its ports and connections,
// its sound against the plug-in's, MIDI program changes, the server going away and coming back,
// the state across runs, and the failures it reports.

#include <gtest/gtest.h>

#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "JackTestKit.h"

namespace
{
using namespace jacktest;
namespace fs = std::filesystem;

constexpr double kRate = 48000.0;
constexpr int kPeriod = 256;
constexpr int kLevel = 0, kDrive = 1, kLow = 2, kChannel = 4;

// A second of silence, then half a second of the LV2 tests' guitar-like signal; the sound is
// compared from the end of the silence on. What an earlier signal left in the amp's filters has
// decayed over the silence to some 1e-17 of full scale, which still changes a float sample by a
// unit in its last place here and there.
constexpr int kLeadFrames = 48000;
constexpr double kTraceOfEarlierSound = 1e-6;
const Stereo& Signal()
{
  static const Stereo signal = [] {
    Stereo s = TestSignal(24000, kRate);
    s.left.insert(s.left.begin(), kLeadFrames, 0.0f);
    s.right.insert(s.right.begin(), kLeadFrames, 0.0f);
    return s;
  }();
  return signal;
}

class OrvanneOnJack : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mDir = fs::temp_directory_path() / ("orvanne-jack-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(mDir);
    fs::create_directories(mDir);
    // No test reads or writes the real user's state.
    setenv("XDG_CONFIG_HOME", mDir.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(mDir); }

  std::string StatePath() const { return (mDir / "state").string(); }

  // Starts orvanne headless with `args`, waits for its ports and connects the probe to them.
  std::unique_ptr<Program> StartConnected(Probe& probe, std::vector<std::string> args)
  {
    args.insert(args.begin(), {"--headless", "--no-connect", "--state", StatePath()});
    // The server may still list the ports of a client that has just left.
    EXPECT_TRUE(Eventually([&] { return !probe.HasPort("Orvanne:in_l"); }));
    auto program = std::make_unique<Program>(args);
    EXPECT_TRUE(probe.WaitForClient("Orvanne")) << program->Stderr();
    EXPECT_TRUE(probe.ConnectTo("Orvanne"));
    return program;
  }

  // Plays the signal through the program and compares with the plug-in's render of it from a
  // fresh start. `tolerance` 0 asks for the same samples; a program that has played before keeps
  // a trace of it in its filters, far below anything audible (see Signal). The server freewheels
  // while it plays: its cycles have no deadline, so a loaded machine delays the recording but
  // cannot cut into it. Every recording is compared whole, whatever xruns the server reports
  // (now and then one as it changes pace): a period lost or repeated would show as a mismatch.
  void ExpectPluginSound(Probe& probe, int program, const std::vector<Setting>& values, const char* what,
                         double tolerance = 0.0)
  {
    const int period = static_cast<int>(jack_get_buffer_size(probe.Client()));
    const Stereo expected = PluginRender(Signal(), kRate, period, program, values);
    Stereo recorded;
    int xruns = 0;
    ASSERT_TRUE(probe.PlayAndRecord(Signal(), recorded, Probe::Pace::Freewheel, &xruns)) << what;
    int delay = -1;
    const double mismatch = Mismatch(expected, recorded, kLeadFrames, period, delay);
    EXPECT_LE(mismatch, tolerance) << what << ": the output is not the plug-in's within one period (best at a delay of "
                                   << delay << " frames; the server reported " << xruns << " xruns meanwhile)";
  }

  fs::path mDir;
};

TEST_F(OrvanneOnJack, PortsNamesAndConnections)
{
  JackServer server;
  ASSERT_TRUE(server.Start());
  Probe probe;
  ASSERT_TRUE(probe.Valid());
  Program amp({"--headless", "--state", StatePath()});
  ASSERT_TRUE(probe.WaitForClient("Orvanne")) << amp.Stderr();

  const struct
  {
    const char* port;
    const char* type;
    unsigned long direction;
    const char* physical; // connected by default
  } ports[] = {{"in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, "system:capture_1"},
               {"in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, "system:capture_2"},
               {"out_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, "system:playback_1"},
               {"out_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, "system:playback_2"},
               {"midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, nullptr}};
  for (const auto& p : ports)
  {
    const std::string name = std::string("Orvanne:") + p.port;
    jack_port_t* port = jack_port_by_name(probe.Client(), name.c_str());
    ASSERT_NE(port, nullptr) << name;
    EXPECT_STREQ(jack_port_type(port), p.type) << name;
    EXPECT_TRUE(jack_port_flags(port) & p.direction) << name;
    if (p.physical)
      EXPECT_TRUE(Eventually([&] { return jack_port_connected_to(port, p.physical) != 0; })) << name;
    else
      EXPECT_EQ(jack_port_connected(port), 0) << name;
  }

  // Another name, and no connections of its own.
  Program second({"--headless", "--name", "Second amp", "--no-connect", "--state", StatePath() + "2"});
  ASSERT_TRUE(probe.WaitForClient("Second amp")) << second.Stderr();
  for (const char* port : {"in_l", "in_r", "out_l", "out_r"})
    EXPECT_EQ(jack_port_connected(jack_port_by_name(probe.Client(), (std::string("Second amp:") + port).c_str())), 0);

  // The ports' latency carries the amp's: none at Normal, its oversampler's delay at Best.
  const auto addedLatency = [&](const std::string& client) {
    jack_latency_range_t in, out;
    jack_port_get_latency_range(jack_port_by_name(probe.Client(), (client + ":in_l").c_str()), JackCaptureLatency, &in);
    jack_port_get_latency_range(jack_port_by_name(probe.Client(), (client + ":out_l").c_str()), JackCaptureLatency, &out);
    return static_cast<long>(out.max) - static_cast<long>(in.max);
  };
  EXPECT_EQ(addedLatency("Orvanne"), 0);
  Program best({"--headless", "--name", "Best", "--no-connect", "--set", "Quality=Best", "--state", StatePath() + "4"});
  ASSERT_TRUE(probe.WaitForClient("Best")) << best.Stderr();
  EXPECT_TRUE(Eventually([&] { return addedLatency("Best") > 0; })) << addedLatency("Best");

  // A name the server already has is refused, not changed.
  Program third({"--headless", "--state", StatePath() + "3"});
  EXPECT_EQ(third.Wait(), 1);
  EXPECT_NE(third.Stderr().find("already has a client named 'Orvanne'"), std::string::npos) << third.Stderr();
}

TEST_F(OrvanneOnJack, NoServerIsOneLineAndStatusOne)
{
  setenv("JACK_DEFAULT_SERVER", UniqueServerName().c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  Program amp({"--headless", "--state", StatePath()});
  EXPECT_EQ(amp.Wait(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const std::string err = amp.Stderr();
  EXPECT_EQ(err.rfind("orvanne: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("no JACK server is running"), std::string::npos) << err;
  EXPECT_NE(err.find("jackd"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(StatePath())) << "a failed start wrote the state";
}

// The same settings give the plug-in's own output, whatever the period, and a period change
// while playing is followed.
TEST_F(OrvanneOnJack, SoundIsThePluginsAtEveryPeriod)
{
  JackServer server;
  ASSERT_TRUE(server.Start());
  Probe probe;
  ASSERT_TRUE(probe.Valid());
  {
    auto amp = StartConnected(probe, {});
    ExpectPluginSound(probe, -1, {}, "defaults");
  }
  auto amp = StartConnected(probe, {"--preset", "1", "--set", "Drive=0.8", "--set", "Channel=Dirty",
                                    "--set", "low=0.25"});
  const std::vector<Setting> dirty{{kDrive, 0.8f}, {kChannel, 1.0f}, {kLow, 0.25f}};
  ExpectPluginSound(probe, 1, dirty, "preset 1 with --set");
  for (jack_nframes_t period : {128u, 1024u})
  {
    ASSERT_EQ(jack_set_buffer_size(probe.Client(), period), 0);
    ASSERT_TRUE(Eventually([&] { return jack_get_buffer_size(probe.Client()) == period; }));
    ExpectPluginSound(probe, 1, dirty, period == 128u ? "period 128" : "period 1024", kTraceOfEarlierSound);
  }
}

TEST_F(OrvanneOnJack, MidiProgramChangeSelectsTheProgram)
{
  JackServer server;
  ASSERT_TRUE(server.Start());
  Probe probe;
  ASSERT_TRUE(probe.Valid());
  auto amp = StartConnected(probe, {});
  // Program 5 on channel 9; then messages that must change nothing: a controller, a note and a
  // program beyond the sixteen.
  ASSERT_TRUE(probe.SendMidi({0xC8, 5}));
  for (const std::vector<unsigned char>& ignored :
       {std::vector<unsigned char>{0xB0, 7, 100}, {0x90, 60, 100}, {0xC0, 16}, {0xC3, 127}})
    ASSERT_TRUE(probe.SendMidi(ignored));
  // The program changed while the amp ran on silence, which leaves a trace as earlier sound does.
  ExpectPluginSound(probe, 5, {}, "after program change 5", kTraceOfEarlierSound);
}

TEST_F(OrvanneOnJack, ServerKilledAndRestartedComesBackWithItsConnections)
{
  const std::string name = UniqueServerName();
  auto server = std::make_unique<JackServer>(name);
  ASSERT_TRUE(server->Start());
  auto probe = std::make_unique<Probe>();
  ASSERT_TRUE(probe->Valid());
  Program amp({"--headless", "--state", StatePath(), "--set", "Drive=0.7"});
  ASSERT_TRUE(probe->WaitForClient("Orvanne")) << amp.Stderr();
  ASSERT_TRUE(probe->ConnectTo("Orvanne"));
  // The program links its ports to the system's one after another; the server goes once all are made.
  const std::pair<const char*, const char*> physical[] = {{"Orvanne:in_l", "system:capture_1"},
                                                          {"Orvanne:in_r", "system:capture_2"},
                                                          {"Orvanne:out_l", "system:playback_1"},
                                                          {"Orvanne:out_r", "system:playback_2"}};
  for (const auto& link : physical)
    ASSERT_TRUE(Eventually([&] { return probe->Connected(link.first, link.second); })) << link.first;

  // Everything goes with the server at once, the probe's client too.
  server->Stop(SIGKILL);
  EXPECT_TRUE(amp.StderrHas("the JACK server went away")) << amp.Stderr();
  probe.reset();

  server = std::make_unique<JackServer>(name);
  ASSERT_TRUE(server->Start());
  const auto restarted = std::chrono::steady_clock::now();
  probe = std::make_unique<Probe>();
  ASSERT_TRUE(probe->Valid());
  ASSERT_TRUE(probe->WaitForClient("Orvanne")) << amp.Stderr();
  EXPECT_LT(std::chrono::steady_clock::now() - restarted, std::chrono::seconds(10));
  EXPECT_TRUE(amp.StderrHas("connected to the JACK server again")) << amp.Stderr();
  // The connections it had: to the system ports and to the probe, whose ports came back later.
  const std::pair<const char*, const char*> links[] = {
    {"system:capture_1", "Orvanne:in_l"}, {"Orvanne:out_r", "system:playback_2"},
    {"probe:play_l", "Orvanne:in_l"},     {"probe:play_r", "Orvanne:in_r"},
    {"Orvanne:out_l", "probe:rec_l"},     {"probe:midi_out", "Orvanne:midi_in"}};
  for (const auto& link : links)
    EXPECT_TRUE(Eventually([&] { return probe->Connected(link.first, link.second); }))
        << link.first << " -> " << link.second << amp.Stderr();
  // The dummy capture ports are silent, so the sum at the inputs is the probe's signal.
  ExpectPluginSound(*probe, -1, {{kDrive, 0.7f}}, "after the restart");
}

TEST_F(OrvanneOnJack, SigtermSavesTheStateTheNextRunStartsFrom)
{
  JackServer server;
  ASSERT_TRUE(server.Start());
  Probe probe;
  ASSERT_TRUE(probe.Valid());
  const std::vector<Setting> settings{{kChannel, 1.0f}, {kDrive, 0.9f}, {kLevel, 0.3f}};
  {
    auto amp = StartConnected(probe, {"--set", "Channel=Dirty", "--set", "Drive=0.9", "--set", "Level=0.3"});
    const auto stop = std::chrono::steady_clock::now();
    amp->Signal(SIGTERM);
    EXPECT_EQ(amp->Wait(), 0) << amp->Stderr();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(3));
  }
  ASSERT_TRUE(fs::exists(StatePath()));
  EXPECT_EQ(std::distance(fs::directory_iterator(mDir), fs::directory_iterator()), 1)
      << "the temporary file was left behind";
  {
    auto amp = StartConnected(probe, {});
    ExpectPluginSound(probe, -1, settings, "from the saved state");
    amp->Signal(SIGINT);
    EXPECT_EQ(amp->Wait(), 0) << amp->Stderr();
  }
  // --set applies after the state.
  {
    auto amp = StartConnected(probe, {"--set", "Level=0.6"});
    std::vector<Setting> changed = settings;
    changed.push_back({kLevel, 0.6f});
    ExpectPluginSound(probe, -1, changed, "state, then --set");
  }
}

TEST_F(OrvanneOnJack, MalformedStateIsReportedAndIgnored)
{
  JackServer server;
  ASSERT_TRUE(server.Start());
  Probe probe;
  ASSERT_TRUE(probe.Valid());
  {
    std::ofstream(StatePath(), std::ios::binary) << "not a state at all";
  }
  auto amp = StartConnected(probe, {});
  EXPECT_TRUE(amp->StderrHas("ignoring the state file")) << amp->Stderr();
  ExpectPluginSound(probe, -1, {}, "defaults in place of a malformed state");
  amp->Signal(SIGTERM);
  EXPECT_EQ(amp->Wait(), 0);
  // The malformed file was replaced by a state the next run takes.
  amp = StartConnected(probe, {});
  amp->Signal(SIGTERM);
  EXPECT_EQ(amp->Wait(), 0);
  EXPECT_EQ(amp->Stderr(), "");
}

TEST_F(OrvanneOnJack, UnsupportedRateIsReportedAndSilent)
{
  JackServer server(UniqueServerName(), 500, 32);
  ASSERT_TRUE(server.Start());
  Probe probe;
  ASSERT_TRUE(probe.Valid());
  auto amp = StartConnected(probe, {});
  EXPECT_TRUE(amp->StderrHas("500 Hz")) << amp->Stderr();
  Stereo recorded;
  ASSERT_TRUE(probe.PlayAndRecord(TestSignal(500, 500.0), recorded));
  EXPECT_TRUE(std::all_of(recorded.left.begin(), recorded.left.end(), [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(std::all_of(recorded.right.begin(), recorded.right.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(OrvanneOnJack, UsageErrorsExitTwoBeforeTouchingJack)
{
  setenv("JACK_DEFAULT_SERVER", UniqueServerName().c_str(), 1);
  const struct
  {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
    {{"--set", "Gain=1"}, "unknown parameter 'Gain' (parameters: Level, Drive, Low, High, Channel, Quality)"},
    {{"--set", "Channel=Crunch"}, "unknown value 'Crunch' for Channel (values: Clean, Dirty)"},
    {{"--preset", "Lead"}, "unknown preset 'Lead'"},
    {{"--set", "Drive"}, "--set needs NAME=VALUE"},
    {{"--frobnicate"}, "unknown option '--frobnicate'"},
    {{"--name"}, "option '--name' needs a value"},
  };
  for (const auto& c : cases)
  {
    Program amp(c.args);
    EXPECT_EQ(amp.Wait(), 2) << c.message;
    EXPECT_NE(amp.Stderr().find(c.message), std::string::npos) << amp.Stderr();
  }
}
} // namespace
