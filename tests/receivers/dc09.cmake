# The DC-09 codec: frames, CRC, time stamps, AES, keys, events and answers, without sockets.
add_executable(receivers_dc09_tests
  dc09/codec_test.cpp
  dc09/events_test.cpp
  dc09/intake_test.cpp
)
target_link_libraries(receivers_dc09_tests PRIVATE dravnik_receivers dravnik_test_support GTest::gtest_main)
dravnik_add_test(receivers_dc09_tests)
