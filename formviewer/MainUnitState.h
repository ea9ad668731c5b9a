// The program-wide state of the main form that its loop thread shares.
#pragma once

#include <atomic>
#include <memory>

// Created by Start, freed by Stop; none before the first Start and after
// Stop. Only the main thread writes it, and only while no loop thread runs;
// the loop thread uses the object in between.
template <class TOutputManagerType>
inline std::unique_ptr<TOutputManagerType> TheOutputManager;

// Set by the panel's procedure on every occlusion notice; it also stops the
// loop thread drawing (see TOutputLoopThread). Written by both threads.
inline std::atomic<bool> Occluded{false};
// Set by the panel's procedure for every message; consumed by the loop thread.
inline std::atomic<bool> PanelMessageArrived{false};
