# The serial input: a QSerialPort adapter, the port list and the receiver.
target_sources(dravnik_receivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/qt_serial_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_port_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_receiver.cpp
)
target_link_libraries(dravnik_receivers PUBLIC Qt6::SerialPort)
