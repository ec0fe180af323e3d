// Opening the hall-plan designer and registering it at start-up, without the
// designer's headers (the inspector's editors and the cash-screen drawing
// types do not mix in one unit).
#pragma once

namespace vq {

class THallPlan;

// Brings the plan's designer window forward, or opens one; nothing for no plan.
void OpenHallPlanDesigner(THallPlan* plan);

// A plan's "HallPlan" row opens the designer. At start-up.
void InstallHallPlanDesigner();

}  // namespace vq
